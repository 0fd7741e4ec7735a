/* A label typed at a pause is error 47 and the pause goes on; TRACE ?R
   typed at a pause ends the dialogue and keeps tracing results. */
trace ?r
say 1
say 2
say trace()
