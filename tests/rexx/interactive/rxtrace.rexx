/* RXTRACE=ON starts the program with interactive Results. */
say trace()
trace o
say trace()
