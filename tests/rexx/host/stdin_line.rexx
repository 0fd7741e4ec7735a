say 'got' linein()
