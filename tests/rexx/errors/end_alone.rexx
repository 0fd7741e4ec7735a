/* END without DO */
nop
end
