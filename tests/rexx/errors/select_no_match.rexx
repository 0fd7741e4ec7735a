/* no WHEN true and no OTHERWISE */
select
  when 0 then nop
end
