/* The sign needs a place within 'before'. */
say format(-3, 2)
say format(-3, 1)
