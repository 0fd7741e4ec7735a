/* Found as RETRY_TARGET.CMD in lower case. */
parse source . . name
say substr(name, lastpos('/', name) + 1)
