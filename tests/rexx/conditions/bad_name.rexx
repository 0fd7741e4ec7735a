signal on halt
signal on notready
signal on nonsense
