numeric
