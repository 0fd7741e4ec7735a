/* LEAVE with no active loop */
leave
