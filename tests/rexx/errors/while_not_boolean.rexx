do while 'yes'
end
