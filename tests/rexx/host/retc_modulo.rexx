exit 70000
