numeric form value 'scientific'
