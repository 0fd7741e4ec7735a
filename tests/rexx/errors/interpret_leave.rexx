/* loops outside an INTERPRET are not visible inside */
do 2
  interpret 'leave'
end
