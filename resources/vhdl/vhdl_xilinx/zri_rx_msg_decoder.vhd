--------------------------------------------------------------------------------
-- zri_rx_msg_decoder: takes the downstream link words (already aligned by
-- the transceiver wrapper) and passes on the command words in them: the
-- first word of each link word whose type is a register write.
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;

library work;
use work.zri_pkg.all;

entity zri_rx_msg_decoder is
   generic (
      g_RX_WORDS : natural := 1
   );
   port (
      clk       : in  std_logic;
      rx_ready  : in  std_logic;  -- the receiver has finished its reset
      rx_data   : in  std_logic_vector(32 * g_RX_WORDS - 1 downto 0);
      cmd_word  : out t_word;
      cmd_valid : out std_logic
   );
end entity zri_rx_msg_decoder;

architecture rtl of zri_rx_msg_decoder is
   signal word  : t_word := (others => '0');
   signal valid : std_logic := '0';
begin

   p_decode : process (clk)
      variable slot : t_word;
   begin
      if rising_edge(clk) then
         valid <= '0';
         if rx_ready = '1' then
            for i in 0 to g_RX_WORDS - 1 loop
               slot := rx_data(32 * i + 31 downto 32 * i);
               if slot(31 downto 28) = c_CMD_WRITE then
                  word  <= slot;
                  valid <= '1';
                  exit;
               end if;
            end loop;
         end if;
      end if;
   end process;

   cmd_word  <= word;
   cmd_valid <= valid;

end architecture rtl;
