/* An external routine, found by search. */
return arg(1) * arg(1)
