my $n = 1000000;
my $s = 0;
for my $i (1 .. $n) {
    $s = $s + $i * $i % 7;
}
print "$s\n";
