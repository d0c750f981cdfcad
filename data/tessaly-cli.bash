# bash completion for tessaly-cli                          -*- shell-script -*-
# Made from tessaly-cli's command table; a test keeps it in step (run the
# test with TESSALY_WRITE_COMPLETION=1 to write it again).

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
        --jobs)
            :
            return
            ;;
        --watermark)
            _filedir '@(bmp|png|jpg|jpeg|jpe|jfif|jif|tif|tiff|webp)'
            return
            ;;
        --map)
            _filedir '@(bmp|png|tif|tiff|webp)'
            return
            ;;
        --scheme)
            COMPREPLY=($(compgen -W 'hidden robust' -- "$cur"))
            return
            ;;
        --text)
            :
            return
            ;;
        --id)
            :
            return
            ;;
        --key)
            :
            return
            ;;
        --key-file)
            _filedir
            return
            ;;
        --marked)
            _filedir '@(bmp|png|jpg|jpeg|jpe|jfif|jif|tif|tiff|webp)'
            return
            ;;
        --attacks)
            COMPREPLY=($(compgen -W 'standard all sharing resave jpeg noise saltpepper median blur sharpen brightness contrast gamma lowbits scale rotate crop erase flip cut resize height turn webp grey' -- "$cur"))
            return
            ;;
        --seed)
            :
            return
            ;;
        --save-dir)
            _filedir -d
            return
            ;;
        --channel)
            COMPREPLY=($(compgen -W 'r g b grey' -- "$cur"))
            return
            ;;
        --bit)
            COMPREPLY=($(compgen -W '0 1 2 3 4 5 6 7' -- "$cur"))
            return
            ;;
        --strength)
            :
            return
            ;;
        --block)
            :
            return
            ;;
        --restore)
            _filedir '@(bmp|png|tif|tiff|webp)'
            return
            ;;
        --sources)
            _filedir -d
            return
            ;;
        --files-from)
            _filedir
            return
            ;;
        --shard)
            :
            return
            ;;
        --log)
            _filedir
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W 'bmp png tif webp' -- "$cur"))
            return
            ;;
        -h | --help | --version)
            return
            ;;
    esac

    # The command is the first word that is neither an option nor an option's
    # value; nargs counts the words after it.
    local i command= nargs=0
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -o | --output | --lists | --jobs | --watermark | --map | --scheme | --text | --id | --key | --key-file | --marked | --attacks | --seed | --save-dir | --channel | --bit | --strength | --block | --restore | --sources | --files-from | --shard | --log | --format) ((i++)) ;;
            -*) ;;
            *) [[ -z $command ]] && command=${words[i]} || ((nargs++)) ;;
        esac
    done

    local options arguments
    case $command in
        convert)
            options='--output -o --quiet -q --help -h'
            ;;
        encrypt)
            options='--output -o --lists --report --json --quiet -q --help -h'
            ;;
        decrypt)
            options='--output -o --lists --quiet -q --help -h'
            ;;
        compare)
            options='--json --quiet -q --help -h'
            ;;
        info)
            options='--json --quiet -q --help -h'
            ;;
        verify)
            options='--watermark --map --json --quiet -q --help -h'
            ;;
        attack)
            options='--scheme --text --id --key --key-file --marked --attacks --seed --jobs --save-dir --json --csv --quiet -q --help -h'
            ;;
        analyze)
            options='--json --quiet -q --help -h'
            ;;
        bitplane)
            options='--channel --bit --output -o --quiet -q --help -h'
            ;;
        robust-mark)
            options='--output -o --text --id --key --key-file --strength --json --quiet -q --help -h'
            ;;
        robust-read)
            options='--key --key-file --json --quiet -q --help -h'
            ;;
        seal)
            options='--output -o --key --key-file --block --json --quiet -q --help -h'
            ;;
        seal-check)
            options='--key --key-file --map --restore --json --quiet -q --help -h'
            ;;
        batch)
            options='--output -o --watermark --report --sources --attacks --seed --text --id --key --key-file --strength --block --files-from --jobs --shard --log --format --skip-existing --quiet -q --help -h'
            ((nargs == 0)) && arguments="COMPREPLY=($(compgen -W 'encrypt decrypt compare info attack analyze robust-mark robust-read seal seal-check' -- "$cur"))"
            ;;
        *) options='--help -h --version' ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ -z $command ]]; then
        COMPREPLY=($(compgen -W 'convert encrypt decrypt compare info verify attack analyze bitplane robust-mark robust-read seal seal-check batch' -- "$cur"))
    elif [[ -n $arguments ]]; then
        eval "$arguments"
    else
        _filedir '@(bmp|png|jpg|jpeg|jpe|jfif|jif|tif|tiff|webp)'
    fi
} &&
    complete -F _tessaly_cli tessaly-cli

# ex: filetype=sh
