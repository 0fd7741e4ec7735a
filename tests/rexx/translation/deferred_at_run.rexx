/* A deferred error is raised when its clause runs */
say 'before'
x = 3 +
say 'not reached'
