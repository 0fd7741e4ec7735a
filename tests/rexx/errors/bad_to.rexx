do i = 1 to 'x'
end
