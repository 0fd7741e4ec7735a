my $n = 300000;
my %p;
$p{$_} = 1 for 2 .. $n;
for (my $i = 2; $i * $i <= $n; $i++) {
    if ($p{$i}) {
        for (my $j = $i * $i; $j <= $n; $j += $i) { $p{$j} = 0; }
    }
}
my $c = 0;
$c += $p{$_} for 2 .. $n;
print "$c\n";
