/* Runs retry_target.cmd: see retry.prog. */
