my $f = 'lineio.tmp';
my $n = 2000000;
open(my $out, '>', $f) or die;
for my $i (1 .. $n) { print $out "line number $i\n"; }
close($out);
my ($count, $total) = (0, 0);
open(my $in, '<', $f) or die;
while (my $line = <$in>) { chomp $line; $count++; $total += length($line); }
close($in);
print "$count $total\n";
