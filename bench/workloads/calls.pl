sub f { return $_[0] % 3; }
my $s = 0;
for my $i (1 .. 1000000) { $s = $s + f($i); }
print "$s\n";
