/* A queue name must be a symbol. */
say rxqueue('Create', 'A B')
