/* The program of this case is main.erx (see search.prog): its extension is
   the one the first search for external routines uses. */
