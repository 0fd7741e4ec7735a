say rxqueue('Xyz')
