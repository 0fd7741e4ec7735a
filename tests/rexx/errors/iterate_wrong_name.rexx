/* ITERATE names no active loop */
do i = 1 to 2
  do j = 1 to 2
    iterate k
  end
end
