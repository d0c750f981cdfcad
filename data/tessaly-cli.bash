# bash completion for tessaly-cli                          -*- shell-script -*-
# Commands, options, and picture file names: those read, or for an output
# those written (the picture format table's extensions, in any case).

_tessaly_cli()
{
    local cur prev words cword
    _init_completion || return

    case $prev in
        -o | --output)
            _filedir '@(bmp|png|tif|tiff|webp)'
            return
            ;;
        --lists)
            _filedir -d
            return
            ;;
        -h | --help)
            return
            ;;
    esac

    # The command is the first word that is neither an option nor an option's value.
    local i command=
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -o | --output | --lists) ((i++)) ;;
            -*) ;;
            *)
                command=${words[i]}
                break
                ;;
        esac
    done

    local options
    case $command in
        convert) options='--output -o --quiet -q --help' ;;
        encrypt) options='--output -o --lists --report --json --quiet -q --help' ;;
        decrypt) options='--output -o --lists --quiet -q --help' ;;
        compare | info) options='--json --help' ;;
        *) options='--help -h' ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ -z $command ]]; then
        COMPREPLY=($(compgen -W 'convert encrypt decrypt compare info' -- "$cur"))
    else
        _filedir '@(bmp|png|jpg|jpeg|jpe|jfif|jif|tif|tiff|webp)'
    fi
} &&
    complete -F _tessaly_cli tessaly-cli

# ex: filetype=sh
