do -1
  nop
end
