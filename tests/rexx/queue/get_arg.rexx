say rxqueue('Get', 'x')
