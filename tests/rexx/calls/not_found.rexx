say nosuchfunction(1)
