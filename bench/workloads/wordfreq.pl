use strict;
use warnings;
my @vocab = split ' ', 'the Quick brown fox jumps over The lazy dog and a cat sat on mat'
  . ' while rain fell In spain mainly plain of Old town river stone'
  . ' tree bird song light dark night day sun moon star sea wind';
my $nv = scalar @vocab;
my $x = 1;
my %count;
my ($distinct, $total) = (0, 0);
for my $line (1 .. 20000) {
    my $text = '';
    for my $k (1 .. 8) {
        $x = ($x * 421 + 1663) % 7875;
        $text = $text . ' ' . $vocab[$x % $nv];
    }
    $text = uc $text;
    for my $w (split ' ', $text) {
        $distinct++ unless $count{$w};
        $count{$w}++;
        $total++;
    }
}
my $most = 0;
for my $v (@vocab) {
    my $c = $count{uc $v} // 0;
    $most = $c if $c > $most;
}
print "$total $distinct $most ", ($count{THE} // 0), "\n";
