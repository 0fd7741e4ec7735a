/* END names another variable: one pass, then error 10 */
do i = 1 to 3
  say i
end j
