say 'never runs'
/* a comment that is not closed
