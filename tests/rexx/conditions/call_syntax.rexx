call on syntax
