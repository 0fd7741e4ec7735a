/* A trapped error writes no message; with TRACE A the failing clause is
   still shown with "+++". */
signal on syntax
trace a
x = 1 +
exit
syntax:
trace o
say 'trapped' rc 'at line' sigl
