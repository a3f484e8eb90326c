# bash completion for hzplot: options, their fixed values, switches and
# horizon files. Installed as share/bash-completion/completions/hzplot.

_hzplot() {
    local line=${COMP_LINE:0:COMP_POINT}
    # The word under the cursor as hzplot sees it: bash splits words at = and
    # :, hzplot does not.
    local word=${line##*[[:space:]]}
    local before=${line%"$word"}
    before=${before%"${before##*[![:space:]]}"}
    local prev=${before##*[[:space:]]}
    local options='--device= --screen= --palette= --threads= --migration= --dip-window=
        --listing-format= --figure= --size= --units= --dpi= --line-width= --shifts= --colour-by=
        --ve= --caption= --panel-letters= --marks= --listing= --names= --no-wait --help --version'
    local devices='auto window png pdf svg eps png:- pdf:- svg:- eps:- png: pdf: svg: eps: memory null none'
    local option value reply=()

    if [[ $word == --*=* ]]; then
        option=${word%%=*}
        value=${word#*=}
    elif [[ $prev == --@(device|screen|palette|threads|migration|dip-window|figure|size|units|dpi|line-width|shifts|listing-format|colour-by|ve|caption|panel-letters|marks|listing|names) ]]; then
        option=$prev
        value=$word
    fi

    if [[ -n $option ]]; then
        local prefix=${word%"$value"}
        case $option in
            --device)
                if [[ $value == @(png|pdf|svg|eps):?* && $value != *:- ]]; then
                    local format=${value%%:*}
                    mapfile -t reply < <(compgen -f -- "${value#*:}")
                    reply=("${reply[@]/#/$format:}")
                else
                    mapfile -t reply < <(compgen -W "$devices" -- "$value")
                fi
                ;;
            --palette) mapfile -t reply < <(compgen -W 'screen paper' -- "$value") ;;
            --screen) mapfile -t reply < <(compgen -W '640x480 800x600 1024x768 1280x960' -- "$value") ;;
            --threads) mapfile -t reply < <(compgen -W '1 2 4 8' -- "$value") ;;
            --migration) mapfile -t reply < <(compgen -W 'segments picks' -- "$value") ;;
            --dip-window) mapfile -t reply < <(compgen -W 'auto' -- "$value") ;;
            --figure) mapfile -t reply < <(compgen -W 'screen report' -- "$value") ;;
            --size) mapfile -t reply < <(compgen -W '16x10cm 12x8cm 8x5in' -- "$value") ;;
            --units) mapfile -t reply < <(compgen -W 'km,s m,s kft,s ft,s' -- "$value") ;;
            --dpi) mapfile -t reply < <(compgen -W '150 300 600' -- "$value") ;;
            --line-width) mapfile -t reply < <(compgen -W '0.5 0.75 1' -- "$value") ;;
            --shifts) mapfile -t reply < <(compgen -W 'on off' -- "$value") ;;
            --listing-format) mapfile -t reply < <(compgen -W 'classic csv gmt' -- "$value") ;;
            --ve) mapfile -t reply < <(compgen -W 'auto 1 2 5' -- "$value") ;;
            --caption) mapfile -t reply < <(compgen -W 'auto none' -- "$value") ;;
            --panel-letters) mapfile -t reply < <(compgen -W 'on off' -- "$value") ;;
            --colour-by) mapfile -t reply < <(compgen -W 'auto representation horizon' -- "$value") ;;
            --listing) mapfile -t reply < <(compgen -f -- "$value") ;;
            --marks) mapfile -t reply < <(compgen -f -- "$value") ;;
        esac
        reply=("${reply[@]/#/$prefix}")
    elif [[ $word == --* ]]; then
        mapfile -t reply < <(compgen -W "$options" -- "$word")
        [[ ${#reply[@]} -eq 1 && ${reply[0]} == *= ]] && compopt -o nospace 2>/dev/null
    elif [[ $word == -* ]]; then
        mapfile -t reply < <(compgen -W '-t -u -m -o' -- "$word")
    else
        mapfile -t reply < <(compgen -f -X '!*.hor' -- "$word"; compgen -d -S / -- "$word")
        compopt -o filenames 2>/dev/null
    fi

    # bash replaces only what follows the last = or : of the word.
    local cut=${word%"${word##*[=:]}"}
    COMPREPLY=("${reply[@]#"$cut"}")
}
complete -F _hzplot hzplot
