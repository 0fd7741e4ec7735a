use strict;
my $n = $ARGV[0] // 8000000;
my $f = 'lineio8m.tmp';
open(my $out, '>', $f) or die;
for my $i (1 .. $n) { print $out "rec $i of ", $i % 7, "\n"; }
close($out);
my ($count, $words, $chars) = (0, 0, 0);
open(my $in, '<', $f) or die;
while (my $line = <$in>) {
    chomp $line;
    $count++;
    my @w = split ' ', $line;
    $words += @w;
    $chars += length($line);
}
close($in);
print "$count $words $chars\n";
