/* the first-argument blank rule: a single blank is no argument */
say arg() arg(1,'E')
