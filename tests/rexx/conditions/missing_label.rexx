signal on syntax name nowhere
say 1/0
