# fish completion for dutybell: the switches in both spellings, the values of those that take
# one, and the task file (*.ini first).

# The task file: the *.ini files first, then the others.
complete -c dutybell -k -a '(__fish_complete_suffix .ini)'

# The old spelling, offered once a word begins with "/".
function __dutybell_slash
    string match -q -- '/*' (commandline -ct); and not string match -q -- '/*/*' (commandline -ct)
end
complete -c dutybell -n __dutybell_slash -a /c -d 'Check the task file'
complete -c dutybell -n __dutybell_slash -a /v -d 'Verbose: the loader says what it reads'
complete -c dutybell -n __dutybell_slash -a /a -d 'Append a new task (a dialogue)'
complete -c dutybell -n __dutybell_slash -a '/\?' -d 'Print the usage'

complete -c dutybell -s c -d 'Check the task file'
complete -c dutybell -s v -d 'Verbose: the loader says what it reads'
complete -c dutybell -s a -d 'Append a new task (a dialogue)'
complete -c dutybell -s '?' -d 'Print the usage'
complete -c dutybell -s h -l help -d 'Print the help'
complete -c dutybell -l version -d 'Print the version'
complete -c dutybell -l week -d 'Time worked on each task in the last 7 days'
complete -c dutybell -l status -d 'The day being timed, for a status bar (--status=json for waybar)'
complete -c dutybell -l resume -d "Go on with today's earlier run without asking"
complete -c dutybell -l check -d 'Check the task file (as /c)'
complete -c dutybell -l list -d 'Check the task file, as /c'
complete -c dutybell -l verbose -d 'Verbose (as /v)'
complete -c dutybell -l append -d 'Append a new task (as /a)'
complete -c dutybell -l days -x -a '7 14 30 90 366' -d 'Time worked in the last N days (1 to 366)'
complete -c dutybell -l from -x -a '(date +%Y-%m-%d)' -d 'Time worked from a date (YYYY-MM-DD)'
complete -c dutybell -l to -x -a '(date +%Y-%m-%d)' -d 'The last date of --from'
complete -c dutybell -l format -x -a 'table csv json' -d 'The history as a table, CSV or JSON'
