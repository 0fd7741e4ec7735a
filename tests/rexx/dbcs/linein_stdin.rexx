/* Standard input under EXMODE: a lead byte takes the line end after it */
say 'plain' c2x(linein())
options 'exmode'
say 'exmode' c2x(linein()) c2x(linein())
