do i = 1 to 3 for -2
end
