address value copies('x', 251)
