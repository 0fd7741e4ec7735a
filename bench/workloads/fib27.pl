sub fib { my $n = shift; return $n if $n < 2; return fib($n - 1) + fib($n - 2); }
my $times = @ARGV ? $ARGV[0] : 50;
my $s = 0;
for (1 .. $times) { $s = $s + fib(27); }
print $s, "\n";
