numeric digits 0
