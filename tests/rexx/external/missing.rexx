say no_such_routine_anywhere()
