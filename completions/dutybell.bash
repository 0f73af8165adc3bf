# bash completion for dutybell                             -*- shell-script -*-
# The switches in both spellings, the values of those that take one, and the task file: the
# *.ini files (and folders) first, every other file when there is none.

_dutybell()
{
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        --days)
            mapfile -t COMPREPLY < <(compgen -W '7 14 30 90 366' -- "$cur")
            return
            ;;
        --from | --to)
            mapfile -t COMPREPLY < <(compgen -W "$(date +%Y-%m-%d)" -- "$cur")
            return
            ;;
        --format)
            mapfile -t COMPREPLY < <(compgen -W 'table csv json' -- "$cur")
            return
            ;;
    esac
    $split && return

    # A word that begins with "/" and has another "/" names a file, not a switch.
    if [[ $cur == -* || ($cur == /* && $cur != /*/*) ]]; then
        local switches='/c /v /a /?'
        [[ $cur == -* ]] && switches='-c -v -a -? -h --help --version --week --status
            --resume --check --list --verbose --append --days --from --to --format'
        mapfile -t COMPREPLY < <(compgen -W "$switches" -- "$cur")
        [[ $cur == /* ]] || return
    fi

    local switchCount=${#COMPREPLY[@]}
    _filedir ini
    if ((${#COMPREPLY[@]} == switchCount)); then
        _filedir
    fi
} &&
    complete -F _dutybell dutybell

# ex: filetype=sh
