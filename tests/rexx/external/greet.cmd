/* Found by the second search: the CMD extension, in lower case here. */
parse arg who
return 'hello' who
