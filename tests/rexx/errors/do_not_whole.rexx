do 1.5
  nop
end
