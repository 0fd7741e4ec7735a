say address()
