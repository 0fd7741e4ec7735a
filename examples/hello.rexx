/* A first REXX program */
say 'Hello from nrexx!'
