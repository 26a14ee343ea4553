@echo off
rem Runs filepeek (the first argument) as a batch file would and shows the
rem whole ERRORLEVEL each run leaves; POSIX exit statuses keep only 8 bits.
rem Run from tests/fixtures; check_errorlevels.cmake compares the output.
"%~1" missing.dat /PS > nul 2> nul
echo missing.dat /PS: %ERRORLEVEL%
"%~1" extstat-1-fails.dat /EX > nul 2> nul
echo extstat-1-fails.dat /EX: %ERRORLEVEL%
"%~1" extended.dat /PS > nul 2> nul
echo extended.dat /PS: %ERRORLEVEL%
"%~1" count-below.dat /RC > nul 2> nul
echo count-below.dat /RC: %ERRORLEVEL%
"%~1" counts.dat /RC > nul 2> nul
echo counts.dat /RC: %ERRORLEVEL%
exit /b 0
